#pragma once
namespace zk {
// Registers the framework's UI components (SafeAreaBounds, Gauge, LongPressButton,
// ResizedGridLayoutGroup, Panel) so screens can name them. Idempotent.
void RegisterFrameworkUITypes();
}  // namespace zk
