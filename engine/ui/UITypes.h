#pragma once
namespace engine {
// Registers the UI components (RectTransform, Canvas, CanvasScaler, CanvasGroup,
// RectMask2D, Image, RawImage, Text, Button, ScrollRect, GridLayoutGroup,
// ContentSizeFitter, EventSystem, StandaloneInputModule) and installs the UI as the
// renderer's overlay. Safe to call more than once.
void RegisterUITypes();
}  // namespace engine
