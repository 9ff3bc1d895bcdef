// The notification stack, loaded on its own (see AppProviders).
import { Notifications } from "@mantine/notifications";
import { NOTIFICATION_PROPS } from "../components/notifications";

export default function NotificationStack() {
  return <Notifications {...NOTIFICATION_PROPS} />;
}
