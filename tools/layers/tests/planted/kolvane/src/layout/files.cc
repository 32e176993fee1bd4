// Planted: the formula engine touches no files and starts no threads.
#include <fstream>
#include <filesystem>
#include <thread>
#include <png.h>
