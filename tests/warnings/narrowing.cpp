// An int returned as a short, which may lose its value: -Wconversion reports it.
short snippet(int n) {
    return n;
}
