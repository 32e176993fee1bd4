// Planted: a second atomic writer.
void save() { fsync(fd); rename(tmp, path); }
