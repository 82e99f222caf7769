/*
 * Gives raisers and subscribers the same process-wide set of consent events.
 */
#include "framework/consent/ConsentEvents.h"

#include "engine/core/ProcessInstance.h"

namespace zk {

ConsentEvents& ConsentEvents::Get() { return engine::ProcessInstance<ConsentEvents>::Get(); }

}  // namespace zk
