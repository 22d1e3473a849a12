// A parameter that is never read: -Wextra reports it (-Wunused-parameter).
int snippet(int unused) {
    return 0;
}
