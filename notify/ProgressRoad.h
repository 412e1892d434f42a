#pragma once
// The progress road: any host thread queues progress documents; the one
// progress window lives in the thread of the caller that created it and takes
// them on its own timer.
#include <deque>

#include "XmlDocument.h"

class CProgressDlg;

// Queues the document (moved in, not copied) and, when there is no live
// window, creates it in the calling thread. Waits only for the queue's mutex,
// never for drawing.
void ProgressRoad_Queue(CXmlDocument&& document);

// Moves every queued document, oldest first, into `taken`, when `window` is
// the current progress window.
void ProgressRoad_TakeQueued(const CProgressDlg* window, std::deque<CXmlDocument>& taken);

// A thread is ending on its own (its detach notice): the owner destroys its window.
void ProgressRoad_ThreadDetach();
// At an unload (FreeLibrary): deletes the window object where that is safe.
void ProgressRoad_DestroyWindow();
