/* Test hooks of the CloudAgent double: what the tests set up and read back. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets everything: no devices, no documents, every call succeeds. */
void CloudDouble_Reset(void);
/* The user data block KC_GetUserData hands out (37,932 bytes), for the test to fill. */
uint8_t* CloudDouble_UserData(void);
/* 0 makes KC_GetUserData answer null. */
void CloudDouble_SetUserDataAvailable(int available);
/* What KC_ConnectServer and KC_DisconnectServer answer. */
void CloudDouble_SetConnectResult(int result);
void CloudDouble_SetDisconnectResult(int result);
/* What KC_ExecCmd answers for `code` (0 by default: it does its work). */
void CloudDouble_SetExecResult(int code, int result);
/* The documents the device reads give (null: empty). */
void CloudDouble_SetDocuments(const char* config, const char* readOnly, const char* log);
/* "host:port second:port user" of the last KC_SetServerInfo and KC_ConnectServer. */
const char* CloudDouble_LastLogin(void);
/* The text sent with code 4, and the length of the image sent with code 23. */
const char* CloudDouble_Submitted(void);
int CloudDouble_UpgradeLength(void);
/* Number of KC_DisconnectServer calls. */
int CloudDouble_Disconnects(void);

#ifdef __cplusplus
}
#endif
