// A tiny library that the tests load by path.
extern "C" __attribute__((visibility("default"))) int tav_fixture_add(int a, int b) {
    return a + b + 1000;
}
