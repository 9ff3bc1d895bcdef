// Fields and validation of the feedback and bug-report forms.

export const OCCUPATIONS = [
  ["student", "Student"],
  ["employed", "Employed"],
  ["self_employed", "Self-employed or freelance"],
  ["business_owner", "Business owner"],
  ["retired", "Retired or not working"],
  ["other", "Other"],
] as const;

export const HEARING_OPTIONS = [
  ["no", "No"],
  ["yes", "Yes, I do"],
  ["communicates_with", "Someone I communicate with does"],
] as const;

export interface FeedbackValues {
  useCase: string;
  occupation: string | null;
  occupationOther: string;
  hearingImpaired: string | null;
  message: string;
}

export const EMPTY_FEEDBACK: FeedbackValues = { useCase: "", occupation: null, occupationOther: "", hearingImpaired: null, message: "" };

export type FormErrors<T> = Partial<Record<keyof T, string>>;

export function validateFeedback(v: FeedbackValues): FormErrors<FeedbackValues> {
  const errors: FormErrors<FeedbackValues> = {};
  if (!v.useCase.trim()) errors.useCase = "Please enter your use case";
  if (!v.occupation) errors.occupation = "Please select an option";
  if (v.occupation === "other" && !v.occupationOther.trim()) errors.occupationOther = "Please specify";
  if (!v.hearingImpaired) errors.hearingImpaired = "Please select an option";
  if (!v.message.trim()) errors.message = "Please enter your feedback";
  return errors;
}

export interface BugReportValues {
  name: string;
  email: string;
  message: string;
}

export const EMPTY_BUG_REPORT: BugReportValues = { name: "", email: "", message: "" };

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function validateBugReport(v: BugReportValues): FormErrors<BugReportValues> {
  const errors: FormErrors<BugReportValues> = {};
  if (!v.name.trim()) errors.name = "Please enter your name";
  if (!v.email.trim()) errors.email = "Please enter your email";
  else if (!EMAIL.test(v.email.trim())) errors.email = "Please enter a valid email";
  if (!v.message.trim()) errors.message = "Please enter a message";
  return errors;
}
