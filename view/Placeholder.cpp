// The treemap view's sources join this library as they are written.
namespace {
[[maybe_unused]] constexpr int kViewLibrary = 0;
}
