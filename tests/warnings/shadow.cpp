// An inner local with the name of an outer one: -Wshadow reports it.
int snippet(int n) {
    int total = n;
    {
        int total = 2;
        n += total;
    }
    return total + n;
}
