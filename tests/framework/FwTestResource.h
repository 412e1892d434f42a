/*
 * Numeric IDs the tests use for the test dialog and its controls.
 */
#pragma once
#define IDD_FW_TEST 2001
#define IDC_FW_OWNERDRAW 2011
#define IDC_FW_STATIC 2012
#define IDC_FW_PLAIN 2013
