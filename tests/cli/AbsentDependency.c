// A library that an own routine's object needs, linked under a name (its soname) that no
// library on any system has: the object built against it names that library as needed, and
// the loader refuses the object because it cannot find it.
int AbsentDependencyValue(void) {
    return 1;
}
