// The OAuth client settings of this application at the back end's authorization server.
import { settings } from "../../config/settings";

export const OAUTH_REDIRECT_URI = "quorel://auth-redirect";
export const OAUTH_SCOPE = "read write";
export const AUTHORIZE_PATH = "/o/authorize/";
export const TOKEN_PATH = "/o/token/";

/** The access token is refreshed this long before it expires, in milliseconds. */
export const TOKEN_REFRESH_MARGIN_MS = 300000;

export const oauthClientId = () => settings.oauthClientId;
export const authorizeUrlBase = () => `${settings.backendUrl}${AUTHORIZE_PATH}`;
export const tokenUrl = () => `${settings.backendUrl}${TOKEN_PATH}`;
