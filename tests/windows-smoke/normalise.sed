# Applied to the output and to each checked file once carriage returns are gone.
# The operating-system row shows whatever the system reports, as long as it names a Windows.
s/^Operating system = Windows.*$/Operating system = <os>/
s/^([[:space:]]*"Operating system" : )"Windows[^"]*"/\1"<os>"/
# Log lines begin with the local time.
s/^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} [0-9]{4} :/<stamp> :/
