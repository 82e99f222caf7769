#pragma once
// Display density and pixel size, to convert density-independent units to pixels. Read
// once per process: on an Android device from the platform's display metrics, anywhere
// else from the screen (dots per inch / 160, or 1 when the dpi is unknown).
namespace zk {

class DisplayMetricsUtil {
public:
    static constexpr float Diff = 0.5f;

    static void Init();
    static float Density();
    static int HeightPixel();
    static int WidthPixels();
    static float DpToPx(int dp);
    static float DpToPx(float dp);
    static float PxToDp(int px);
    static float PxToDp(float px);
    static bool IsInited();
};

}  // namespace zk
