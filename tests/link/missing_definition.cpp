// Declared, never defined: linked with the library's own link options, a
// shared object that calls it must fail to link.
int NeverDefined();

int CallsWhatIsMissing() { return NeverDefined(); }
