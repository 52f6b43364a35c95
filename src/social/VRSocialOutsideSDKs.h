#pragma once
// The names under which the outside services' SDKs are looked up, and the messages exchanged with
// them (kinds and fields).

namespace social::outside {

inline constexpr const char* kWeChatSDK = "WeChatSDK";
inline constexpr const char* kQQSDK = "QQSDK";
inline constexpr const char* kWeiboSDK = "WeiboSDK";

// Requests.
inline constexpr const char* kWeChatSendMessage = "wechat.send_message";
inline constexpr const char* kQQSendMessage = "qq.send_message";
inline constexpr const char* kQQLogout = "qq.logout";
inline constexpr const char* kQQAuthorize = "qq.authorize";
inline constexpr const char* kWeiboAuthorize = "weibo.authorize";

// Answers.
inline constexpr const char* kWeChatSendMessageResponse = "wechat.send_message_response";  // "errCode"
inline constexpr const char* kQQResponse = "qq.response";                // "type", "result"
inline constexpr const char* kQQLoginResult = "qq.login";                // "result", "access_token", "openid"
inline constexpr const char* kWeiboAuthorizeResponse = "weibo.authorize_response";  // "statusCode", "accessToken", "userID"

// QQ login results.
inline constexpr const char* kQQLoginSucceeded = "success";
inline constexpr const char* kQQLoginCancelled = "cancelled";
inline constexpr const char* kQQLoginFailed = "failed";
inline constexpr const char* kQQLoginNoNetwork = "no_network";

}  // namespace social::outside
