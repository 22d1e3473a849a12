// A GNU statement expression, which ISO C++ does not have: -Wpedantic reports it.
int snippet(int n) {
    return ({ n + 1; });
}
