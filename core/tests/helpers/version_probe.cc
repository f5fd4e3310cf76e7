// A program with a version table and nothing else.
int main()
{
    return 0;
}
