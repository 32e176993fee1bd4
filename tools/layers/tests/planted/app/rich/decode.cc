// Planted: a second UTF-8 decoder.
bool two(unsigned char b) { return (b & 0xE0) == 0xC0; }
