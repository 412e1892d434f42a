/*
 * Numbers that tie the test dialog and its two controls to the code driving them.
 */
#pragma once
#define IDD_SKIN_TEST 3001
#define IDC_SKIN_BUTTON 3011
#define IDC_SKIN_ICON 3012
