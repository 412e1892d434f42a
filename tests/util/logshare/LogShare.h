#pragma once
// What the writing processes and their test agree on: each line's text is
// "P<tag>-<thread>-<nnnn>-" and a padding of the letter 'a' + tag.
//   log_share_child <log path> <tag> <threads> <lines per thread> <padding> <set-up> <start event>
// <set-up> is "-" (the log path and nothing else), a product folder without
// its closing backslash (x86, temp and config\log.ini under it, set directly),
// or "export": the export's setters and Log_Init before every line, the
// product being the folder above the child's own; "export10": the same before
// every tenth line.
const wchar_t kLogShareExportSetUp[] = L"export";
const wchar_t kLogShareExportEvery10[] = L"export10";
