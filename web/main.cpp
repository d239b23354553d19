#include "web/web_main.h"

int main(int argc, char** argv) { return coilfreq::web::WebMain(argc, argv); }
