/* Preloaded into the tests of the sanitizer build: keeps every shared library loaded until
 * the process ends, so that the leak report at exit still names the library that made an
 * allocation (the GL driver, for one, is unloaded when EGL is terminated) and the
 * suppressions can match it. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
