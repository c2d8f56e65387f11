// The program that owns the tests' precompiled header; it runs no test of its own.
