// A tiny module for the module tests: one exported entry point.
extern "C" int TestModAdd(int a, int b) { return a + b; }
