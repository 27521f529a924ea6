// A deliverable whose sources have not been written yet still builds as a library.
namespace {
[[maybe_unused]] const int kPlaceholder = 0;
}
