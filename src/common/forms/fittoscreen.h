#pragma once

class QWidget;

// Keeps a pop-up inside the right and bottom edges of the screen that holds
// its parent; the left and top edges are not corrected.
void fitToScreen(QWidget* popup);
