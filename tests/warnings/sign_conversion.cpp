// An int returned as unsigned, which changes a negative value: -Wsign-conversion reports it
// (g++'s -Wconversion does not, in C++).
unsigned snippet(int n) {
    return n;
}
