/* A shared object under the exchange library's file name that exports neither entry point. */
int varnok_not_an_exchange_library(void) { return 0; }
