#pragma once
// What the writing processes and their test agree on: each line's text is
// "P<tag>-<nnnn>-" and this many copies of the letter 'a' + tag.
const int kLogSharePadding = 360;
