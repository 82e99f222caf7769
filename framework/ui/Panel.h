#pragma once
// An invisible full-area hit target: a graphic that draws nothing but still takes
// pointer hits (so a screen can catch taps around its dialog).
#include "engine/ui/Graphic.h"

namespace zk {

class Panel : public engine::Graphic {
public:
    static void Reflect(engine::TypeTable<Panel>& t) { t.Base<engine::Graphic>(); }
    void PopulateMesh(engine::UIMesh& out) override { out.Clear(); }
};

}  // namespace zk
