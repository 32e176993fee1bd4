// Planted: a second Result template.
template <class T>
class Result {
};
