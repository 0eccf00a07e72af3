#include <cstdio>
int main() { std::puts("quillmere-find"); return 0; }
