#pragma once

class DeviceMirror;
class MailController;

// The controllers of the mail and mobile acquisition windows, made by the
// neighbours when such a window opens; null in sessions of other kinds. The
// controllers belong to the session object that was their parent.
class WindowControllers
{
public:
    DeviceMirror *mobile() const { return m_mobile; }
    MailController *mail() const { return m_mail; }
    void setMobile(DeviceMirror *mobile) { m_mobile = mobile; }
    void setMail(MailController *mail) { m_mail = mail; }

private:
    DeviceMirror *m_mobile = nullptr;
    MailController *m_mail = nullptr;
};
