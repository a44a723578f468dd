// Operations of this file are added here.
