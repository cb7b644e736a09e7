#pragma once

class QLineEdit;

// The box the security password is typed in, wherever it is asked: each
// character shows as '*', letters turn into capitals as they are typed or
// pasted, and it takes at most 6 characters.
void SetUpPasswordBox(QLineEdit* box);
