// An own routine whose object needs a library the loader cannot find (AbsentDependency.c):
// the routine itself is a sound copy, but the object can never be loaded.
int AbsentDependencyValue(void);

__attribute__((regparm(2))) char* NeedsCopy(char* Destination, const char* Source) {
    char* to = Destination;
    while ((*to++ = *Source++) != '\0')
        ;
    // A call into the needed library keeps it needed whatever the linker's --as-needed.
    if (AbsentDependencyValue() == 0)
        *Destination = '\0';
    return Destination;
}
