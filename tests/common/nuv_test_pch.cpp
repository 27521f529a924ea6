// The owner of the shared precompiled header (tests/CMakeLists.txt); never run.
int main()
{
    return 0;
}
