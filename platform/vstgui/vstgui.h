// The whole kit in one include: geometry, colours, fonts, bitmaps, views,
// controls and the frame.
#pragma once

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CView.h"
#include "FilmStrip.h"
#include "VSTGUIBase.h"
