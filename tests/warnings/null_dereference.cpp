// A read through a null pointer: -Wnull-dereference reports it (g++ only when it optimises).
int snippet() {
    return *static_cast<int*>(nullptr);
}
