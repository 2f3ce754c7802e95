// Keeps the app library non-empty until the command line and scenario driver land.
namespace vel {
int appPlaceholder() {
    return 0;
}
}  // namespace vel
