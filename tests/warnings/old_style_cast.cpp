// A C-style cast: -Wold-style-cast reports it.
int snippet(double d) {
    return (int)d;
}
