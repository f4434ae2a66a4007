// The whole kit in one include: geometry, colours, fonts, bitmaps and drawn
// strips, vector drawing, views, controls and the frame.
#pragma once

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CDrawnStrip.h"
#include "CGraphicsPath.h"
#include "CFrame.h"
#include "CView.h"
#include "FilmStrip.h"
#include "VSTGUIBase.h"
