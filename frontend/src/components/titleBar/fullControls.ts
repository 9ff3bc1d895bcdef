// The title bar's controls that only its full form (the main layout's) shows: their menus,
// dialogs and tooltips are a download of their own, which the first screens do not wait for.
export { FeedbackButton } from "../feedback/FeedbackButton";
export { AccountMenu } from "./AccountMenu";
export { ActiveDeviceLabel } from "./ActiveDeviceLabel";
export { SidebarToggle } from "./SidebarToggle";
export { SignInButton } from "./SignInButton";
