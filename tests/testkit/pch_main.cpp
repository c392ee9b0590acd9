// The program that carries the test programs' precompiled header (the test
// framework and the kit, see tests/CMakeLists.txt); it is never run.
int main() { return 0; }
