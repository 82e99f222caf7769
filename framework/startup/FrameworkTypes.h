#pragma once

namespace zk {

// Registers the framework's component types so content can name them. Each framework
// folder adds its own types here; calling it again is harmless.
void RegisterFrameworkTypes();

}  // namespace zk
