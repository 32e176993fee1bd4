/* An empty class template; compilers are encouraged to warn when a returned one is ignored. */
template <class T>
class [[nodiscard]] Result {};
