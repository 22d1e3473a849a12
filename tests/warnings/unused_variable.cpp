// A local that is never read: -Wall reports it (-Wunused-variable).
int snippet() {
    int unused = 1;
    return 0;
}
